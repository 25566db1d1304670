// glfx 1
// Interfaces that ask for "smooth": like interface.fx with filtered texels.
shared float4 g_vLight, g_vLightColor, g_vAmbient, g_vCameraPos;
shared float4x4 g_mViewInv;
float4x4 g_mWorld, g_mWorldView, g_mWorldViewProjection, g_mView, g_mViewProjection;
texture tex0;

technique Screen
{
    pass P0
    {
        Lighting = false;
        FogEnable = false;
        ZEnable = false; ZWriteEnable = false;
        CullMode = None;
        Texture[0] = <tex0>;
        ColorOp[0] = Modulate; ColorArg1[0] = Texture; ColorArg2[0] = Diffuse;
        AlphaOp[0] = Modulate; AlphaArg1[0] = Texture; AlphaArg2[0] = Diffuse;
        AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha;
        MinFilter[0] = Linear; MagFilter[0] = Linear; MipFilter[0] = None;
    }
}
