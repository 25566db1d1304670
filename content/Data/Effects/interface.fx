// glfx 1
// Interface windows and fonts in pixels (the pixel camera's view): texture
// times vertex colour, blended, no depth, light or fog; texels drawn 1:1.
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
        MinFilter[0] = Point; MagFilter[0] = Point; MipFilter[0] = None;
    }
}
